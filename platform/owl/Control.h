// The toolkit's controls: window objects of the standard control classes ("Button", "Edit", "Static",
// "ComboBox"). A control is made either at a position (created by its parent's SetupWindow) or for
// the control of an id in its dialog's template (bound to it when the dialog sets up).
#pragma once

#include "platform/owl/Validator.h"
#include "platform/owl/Window.h"
#include "platform/win32/OwnerDraw.h"

#include <memory>
#include <string>

namespace owl {

class TDialog;

class TControl : public TWindow {
public:
    // A control made at a position.
    TControl(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module = nullptr);
    // The control of id in the parent dialog's template.
    TControl(TWindow* parent, int resourceId, TModule* module = nullptr);

    // Owner-drawn items, called by the parent for WM_DRAWITEM and WM_MEASUREITEM; the defaults do nothing.
    virtual void DrawItem(const DRAWITEMSTRUCT& draw);
    virtual void MeasureItem(MEASUREITEMSTRUCT& measure);

    // Takes over a control of the dialog's template: runs the object's set-up on it.
    void BindToDialogItem(HWND control);

    // The control class paints the control.
    void EvPaint();

    DECLARE_RESPONSE_TABLE(TControl);
};

class TButton : public TControl {
public:
    TButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, bool isDefault = false,
            TModule* module = nullptr);
    TButton(TWindow* parent, int resourceId, TModule* module = nullptr);
    LPCWSTR GetClassName() override { return L"Button"; }
};

class TCheckBox : public TButton {
public:
    TCheckBox(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module = nullptr);
    TCheckBox(TWindow* parent, int resourceId, TModule* module = nullptr);

    void Check() { SetCheck(BF_CHECKED); }
    void Uncheck() { SetCheck(BF_UNCHECKED); }
    // Checked to unchecked, anything else to checked.
    void Toggle() { SetCheck(GetCheck() == BF_CHECKED ? BF_UNCHECKED : BF_CHECKED); }
    UINT GetCheck() const;
    void SetCheck(UINT check);

    static constexpr UINT BF_UNCHECKED = 0;
    static constexpr UINT BF_CHECKED = 1;
    static constexpr UINT BF_GRAYED = 2;
};

class TRadioButton : public TCheckBox {
public:
    TRadioButton(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module = nullptr);
    TRadioButton(TWindow* parent, int resourceId, TModule* module = nullptr);
};

// The window text of a control, shared by static and edit controls.
class TTextControl : public TControl {
public:
    using TControl::TControl;
    void SetText(LPCWSTR text);
    // Copies at most maxChars - 1 characters and a terminator; answers the characters copied.
    int GetText(LPWSTR buffer, int maxChars) const;
    std::wstring GetText() const;
    int GetTextLen() const;
};

class TStatic : public TTextControl {
public:
    TStatic(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module = nullptr);
    TStatic(TWindow* parent, int resourceId, TModule* module = nullptr);
    LPCWSTR GetClassName() override { return L"Static"; }

    // The picture of an SS_BITMAP (or SS_ICON) static; answers the previous one.
    HANDLE SetImage(HANDLE image, UINT imageType = 0 /* IMAGE_BITMAP */);
    HANDLE GetImage(UINT imageType = 0 /* IMAGE_BITMAP */) const;
};

class TEdit : public TTextControl {
public:
    TEdit(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, UINT textLimit = 0,
          TModule* module = nullptr);
    TEdit(TWindow* parent, int resourceId, UINT textLimit = 0, TModule* module = nullptr);
    ~TEdit() override;
    LPCWSTR GetClassName() override { return L"Edit"; }
    void SetupWindow() override;

    // The most characters typing may give (0: no limit).
    void SetTextLimit(UINT limit);
    void SetSelection(int start, int end);
    // Replaces the selection by text.
    void Insert(LPCWSTR text);

    // The edit takes over the validator (deleting the previous one); null removes it.
    void SetValidator(TValidator* validator);
    TValidator* GetValidator() const { return validator_.get(); }
    // Whether the text passes the validator (true without one); reportError shows its error on a refusal.
    bool IsValid(bool reportError = false);
    // Refuses while the text is invalid: the error is shown and the edit takes the focus.
    bool CanClose() override;

    // A character is typed only when the text it gives still passes the validator's IsValidInput.
    void EvChar(UINT key, UINT repeatCount, UINT flags);
    // Losing the focus with an invalid text posts WM_CHILDINVALID (wParam this edit) to the parent.
    void EvKillFocus(HWND getFocus);
    // The validator's error for this edit, and the focus back to it.
    void EvChildInvalid(HWND child);

private:
    UINT textLimit_ = 0;
    std::unique_ptr<TValidator> validator_;

    DECLARE_RESPONSE_TABLE(TEdit);
};

class TComboBox : public TTextControl {
public:
    TComboBox(TWindow* parent, int id, int x, int y, int w, int h, DWORD style, UINT textLimit = 0,
              TModule* module = nullptr);
    TComboBox(TWindow* parent, int resourceId, UINT textLimit = 0, TModule* module = nullptr);
    LPCWSTR GetClassName() override { return L"ComboBox"; }
    void SetupWindow() override;

    // Answers the new item's index (CB_ERR on failure).
    int AddString(LPCWSTR text);
    void ClearList();
    int GetCount() const;
    // -1 selects nothing; answers the index (CB_ERR for none or a bad index).
    int SetSelIndex(int index);
    int GetSelIndex() const;
    // The item's text into buffer; answers its length (CB_ERR for a bad index).
    int GetString(LPWSTR buffer, int index) const;
    std::wstring GetString(int index) const;
    int GetStringLen(int index) const;
    int SetItemData(int index, LPARAM data);
    LPARAM GetItemData(int index) const;
    void SetTextLimit(UINT limit);

private:
    UINT textLimit_ = 0;
};

} // namespace owl
