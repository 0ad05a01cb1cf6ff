// The stand-in host's Ledgerix: the sparse sheet's bounds, its CSV form both ways, and the data document
// handing it out as its child document.
#include "host/app/LedgerixSheet.h"
#include "host/recording/DataDocument.h"

#include <gtest/gtest.h>

namespace {

// Exercises the sheet directly and then as a child document. Cells are set and read by sheet, row
// and column, ToCsv and LoadCsv turn the contents into text and back, and DataDocument returns the
// sheet for the class id it was stored under. Each test gets a new sheet on which the fixture
// holds one reference until TearDown.
class LedgerixSheetTest : public ::testing::Test {
protected:
    void TearDown() override { sheet->Release(); }
    LedgerixSheet* sheet = [] {
        auto* s = new LedgerixSheet;
        s->AddRef();
        return s;
    }();
};

TEST_F(LedgerixSheetTest, CellsAndBounds)
{
    // Starts non-empty, so the check shows that reading a blank cell clears the caller's string.
    KVT::String text(L"stale");
    EXPECT_EQ(sheet->GetCellText(1, 5, 7, &text), S_OK);
    EXPECT_TRUE(text.IsEmpty());
    ASSERT_EQ(sheet->SetCellText(1, 16383, 255, KVT::String(L"last"), VARIANT_TRUE), S_OK);
    sheet->GetCellText(1, 16383, 255, &text);
    EXPECT_STREQ(text.c_str(), L"last");
    struct Case {
        LONG sheet, row, column;
    };
    // Sheets count from 1 and only sheet 1 exists; rows run from 0 to 16383 and columns from 0 to
    // 255. The rows here step just outside those limits.
    for (const Case& c : {Case{2, 0, 0}, Case{0, 0, 0}, Case{1, 16384, 0}, Case{1, 0, 256}, Case{1, -1, 0}}) {
        EXPECT_EQ(sheet->GetCellText(c.sheet, c.row, c.column, &text), E_INVALIDARG);
        EXPECT_EQ(sheet->SetCellText(c.sheet, c.row, c.column, KVT::String(L"x"), VARIANT_TRUE), E_INVALIDARG);
    }
    void* found = nullptr;
    ASSERT_EQ(sheet->QueryInterface(IID_ILedgerix, &found), S_OK);
    static_cast<IUnknown*>(found)->Release();
}

TEST_F(LedgerixSheetTest, CsvUpToTheLastRowWithQuoting)
{
    EXPECT_EQ(sheet->ToCsv(), "");
    sheet->SetCellText(1, 1, 0, KVT::String(L"Avg"), VARIANT_TRUE);
    sheet->SetCellText(1, 1, 2, KVT::String(L"a,b"), VARIANT_TRUE);
    sheet->SetCellText(1, 3, 1, KVT::String(L"say \"hi\""), VARIANT_TRUE);
    sheet->SetCellText(1, 3, 2, KVT::String(L"\u00B5s"), VARIANT_TRUE);
    sheet->SetCellText(1, 4, 0, KVT::String(L"two\nlines"), VARIANT_TRUE);
    // Rows 0 and 2 are blank and still give a line break each, which keeps later rows in place.
    // Row 1 has an empty field for column 1 and ends at its last filled cell. Quotes are doubled,
    // the line feed in row 4 stays bare inside its quotes, and the micro sign becomes two UTF-8
    // bytes.
    const std::string csv = "\r\nAvg,,\"a,b\"\r\n\r\n,\"say \"\"hi\"\"\",\xC2\xB5s\r\n\"two\nlines\"\r\n";
    EXPECT_EQ(sheet->ToCsv(), csv);

    // Read back, the same sheet.
    LedgerixSheet* copy = new LedgerixSheet;
    copy->AddRef();
    ASSERT_TRUE(copy->LoadCsv(csv));
    EXPECT_EQ(copy->ToCsv(), csv);
    KVT::String text;
    copy->GetCellText(1, 3, 2, &text);
    EXPECT_STREQ(text.c_str(), L"\u00B5s");
    // A column outside the sheet refuses the whole text.
    EXPECT_FALSE(copy->LoadCsv(std::string(256, ',') + "x\r\n"));
    // The 256 commas put x in column 256, one past the last. The refused load also drops the
    // contents loaded before.
    EXPECT_EQ(copy->ToCsv(), "");
    copy->Release();
}

TEST_F(LedgerixSheetTest, TheDataDocumentHandsItOutAsTheChildDocumentOfItsClass)
{
    auto recording = std::make_shared<hostrec::Recording>();
    recording->blocks.emplace_back().channels.emplace_back().samples.assign(4, 0.0f);
    KVT::COMPtr<hostrec::DataDocument> data = hostrec::DataDocument::Create(recording);
    // High half 3, low half 11, which makes 0x0003000B.
    const HostId ledgerixClass = (3u << 16) + 11;
    data->SetChildDocument(ledgerixClass, static_cast<ILedgerix*>(sheet));

    KVT::COMPtr<IHostDocument> host = KVT::QueryAs<IHostDocument>(static_cast<IPlexaDataDocument*>(data.Get()), IID_IHostDocument);
    ASSERT_TRUE(host);
    IUnknown* child = nullptr;
    ASSERT_EQ(host->GetChildDocument(ledgerixClass, 1, &child), S_OK);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(KVT::QueryAs<ILedgerix>(child, IID_ILedgerix).Get(), static_cast<ILedgerix*>(sheet));
    child->Release();
    // Another class, or the same one once removed, has no document.
    child = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(host->GetChildDocument(ledgerixClass + 1, 1, &child), E_NOINTERFACE);
    EXPECT_EQ(child, nullptr);
    // Storing null removes the entry for that class.
    data->SetChildDocument(ledgerixClass, nullptr);
    EXPECT_EQ(host->GetChildDocument(ledgerixClass, 1, &child), E_NOINTERFACE);
    EXPECT_EQ(host->GetChildDocument(ledgerixClass, 1, nullptr), E_POINTER);
}

} // namespace
