/*
 * Supplies the one self-test and the owner text through the hooks that UnitTestBase calls.
 */
#include "module/Cardivue_Document.h"

namespace Cardivue {

void Cardivue_Document::RegisterUnitTests()
{
    AddTest(L"Cardivue_Document::TestCalculations", [this] { TestCalculations(); }, 60.0);
}

void Cardivue_Document::SetOwner()
{
    SetOwnerText(L"ecg-module@cardivue.invalid");
}

} // namespace Cardivue
