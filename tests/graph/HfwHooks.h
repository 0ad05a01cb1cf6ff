// The stand-in framework's test exports as the graph tests use them: the axis-scale call log, live
// scale counts and withholding the scale factory.
#pragma once

#include "host/framework/HfwTestHooks.h"
#include "platform/com/Bstr.h"
#include "platform/win32/Library.h"

#include <string>

namespace graphtest {

template <class Proc>
Proc Hook(const char* name)
{
    HMODULE library = GetModuleHandleW(L"Hfw.dll");
    return library != nullptr ? reinterpret_cast<Proc>(GetProcAddress(library, name)) : nullptr;
}

// The scale calls since the last clear, one line each ("<axis id> <call>").
inline std::string ScaleLog()
{
    BSTR text = nullptr;
    Hook<HfwTestAxisScaleLogProc>(HfwTestAxisScaleLogName)(&text);
    std::string log;
    for (UINT i = 0; text != nullptr && i < SysStringLen(text); ++i)
        log += static_cast<char>(text[i]);
    SysFreeString(text);
    return log;
}

inline void ClearScaleLog() { Hook<HfwTestClearAxisScaleLogProc>(HfwTestClearAxisScaleLogName)(); }

inline ULONG LiveScales() { return Hook<HfwTestLiveAxisScaleCountProc>(HfwTestLiveAxisScaleCountName)(); }

inline void WithholdScaleFactory(bool withhold)
{
    Hook<HfwTestWithholdAxisScaleFactoryProc>(HfwTestWithholdAxisScaleFactoryName)(withhold ? TRUE : FALSE);
}

} // namespace graphtest
