// The interface by which a view recognises its host document as an ECG document: it has the IUnknown slots
// only, and the view casts the answer back to ECGDoc.
#pragma once

#include "core/SimpleUnknownImp.h"
#include "platform/com/Unknown.h"

inline constexpr IID IID_IECGDocInterface = "{C3E53371-BA24-4FAE-AED2-87E573969344}"_guid;

struct IECGDocInterface : public IUnknown {};

KVT_INTERFACE_ID(IECGDocInterface, IID_IECGDocInterface);
