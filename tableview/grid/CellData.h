// One cell's value while it is drawn or edited in place: a string, or a number kept with its text.
#pragma once

#include "core/String.h"

#include <cstdint>

namespace TVF_Grid {

class CellData {
public:
    virtual ~CellData() = default;
    virtual void BeginUse() {}
    virtual void EndUse() {}
    virtual KVT::String GetText() const = 0;
    virtual void SetValue(const KVT::String& text) = 0;
};

class CellStringData : public CellData {
public:
    KVT::String GetText() const override { return text_; }
    void SetValue(const KVT::String& text) override { text_ = text; }

private:
    KVT::String text_;
};

class CellUint32Data : public CellData {
public:
    virtual int32_t GetValue() const = 0;
    virtual void SetNumber(int32_t value) = 0;
};

class TVF_CellStringData : public CellStringData {};

// The text is the number's signed decimal form; SetValue reads a number from the text.
class TVF_CellUint32Data : public CellUint32Data {
public:
    KVT::String GetText() const override { return text_; }
    void SetValue(const KVT::String& text) override;
    int32_t GetValue() const override { return value_; }
    void SetNumber(int32_t value) override;

private:
    int32_t value_ = 0;
    KVT::String text_{L"0"};
};

// A decimal int from the start of the text (leading blanks skipped, the rest ignored), read in the
// classic locale; 0x80000001 when there is none.
int32_t ParseCellNumber(const char* text);
inline constexpr int32_t NoCellNumber = static_cast<int32_t>(0x80000001u);

} // namespace TVF_Grid
