// The module's document class, "Cardivue Document", for the module entry to register.
#pragma once

#include "document/ECGDoc.h"
#include "hostframework/HFWDocumentClass.h"

// Item flags and inner-object flag of the document class.
inline constexpr ULONG ECGDocClassFlags = 1;
inline constexpr LONG ECGDocClassInnerFlag = 0;

// A new document class object with one reference for the caller. Needs the host's id registry (throws
// XKVT without one).
HFWDocumentClass<ECGDoc>* MakeECGDocClass();
