// Interfaces of the host's inner documents and inner document classes that module objects hold as links.
// The module keeps them and passes them back; it calls no slot beyond IUnknown's.
#pragma once

#include "platform/hostsdk/Guids.h"

namespace hfw {

// The inner document class's link interface, kept by every document of the class.
inline constexpr IID IID_IDocumentClassLink = "{CD8A64F3-48D2-11D1-8D03-00C0D1570D74}"_guid;
struct IDocumentClassLink : public IUnknown {};

// The inner document's content interface, handed on by the module document.
inline constexpr IID IID_IDocumentContent = "{376B4751-F226-11D2-B84E-008048C36FE8}"_guid;
struct IDocumentContent : public IUnknown {};

} // namespace hfw
