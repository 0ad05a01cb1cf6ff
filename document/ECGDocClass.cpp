/*
 * Builds the document class for ECGDoc, with its type id shifted into the upper 16 bits.
 */
#include "document/ECGDocClass.h"

#include "hostframework/HostId.h"

HFWDocumentClass<ECGDoc>* MakeECGDocClass()
{
    return new HFWDocumentClass<ECGDoc>(KVT::String(L"Cardivue Document"), &ECGDocGUID, &HostDocumentCategoryGUID,
                                        GetECGDocTypeId() << 16, ECGDocClassFlags, ECGDocClassInnerFlag);
}
