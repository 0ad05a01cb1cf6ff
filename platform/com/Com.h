// The COM subset of the platform layer.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Bstr.h"
#include "platform/com/Variant.h"
#include "platform/com/ClassObjects.h"
#include "platform/com/Stream.h"
#include "platform/com/MemoryStream.h"
#include "platform/com/Persist.h"
