#include "platform/rc/CodeWriter.h"

#include <cstdio>
#include <sstream>

namespace rc {
namespace {

// Static-initialisation priority of the registration: ahead of every object of default priority in
// the same image, whatever the link order.
constexpr int kInitPriority = 200;

std::string Hex(unsigned value, int digits)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, value);
    return buf;
}

// A C++ string literal of plain ASCII text, for comments and the table name.
std::string Printable(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') ? c : '_';
    return out;
}

} // namespace

CodeWriter::CodeWriter(std::string tableName, bool host, std::string sourceName)
    : tableName_(std::move(tableName)), host_(host), sourceName_(std::move(sourceName))
{
}

std::string CodeWriter::KeyInitializer(const ResourceName& key, const std::string& nameArray)
{
    if (key.isId)
        return "{nullptr, " + std::to_string(key.id) + "}";
    return "{" + nameArray + ", 0}";
}

std::string CodeWriter::Comment(const Resource& resource)
{
    std::string type = resource.type.isId ? std::to_string(resource.type.id) : "named";
    std::string text = "type " + type + ", ";
    if (resource.type.isId && resource.type.id == kStringType && resource.name.isId && resource.name.id > 0) {
        const unsigned first = (resource.name.id - 1u) * 16u;
        text = "string block " + std::to_string(resource.name.id) + " (ids " + std::to_string(first) + "-" +
               std::to_string(first + 15) + "), ";
    } else if (resource.name.isId) {
        text += "id " + std::to_string(resource.name.id) + ", ";
    } else {
        text += "named, ";
    }
    return text + "language " + Hex(resource.language, 4);
}

std::string CodeWriter::Write(const std::vector<Resource>& resources) const
{
    std::ostringstream out;
    out << "// Resource table \"" << Printable(tableName_) << "\", compiled by cardivue-rc from "
        << Printable(sourceName_) << ". Do not edit.\n"
        << "#include \"platform/win32/Resources.h\"\n\n"
        << "namespace {\n\n";

    auto writeName = [&](const ResourceName& name, const std::string& array) {
        if (name.isId)
            return;
        out << "const wchar_t " << array << "[] = {";
        for (wchar_t c : name.name)
            out << Hex(static_cast<unsigned>(c), 2) << ", ";
        out << "0};\n";
    };

    for (size_t i = 0; i < resources.size(); ++i) {
        const Resource& r = resources[i];
        const std::string index = std::to_string(i);
        writeName(r.type, "type" + index);
        writeName(r.name, "name" + index);
        out << "// " << Comment(r) << ", " << r.data.size() << " bytes\n";
        // A zero-size resource still gets one byte, so that its data pointer is never null.
        out << "const BYTE data" << index << "[" << (r.data.empty() ? 1 : r.data.size()) << "] = {";
        for (size_t b = 0; b < r.data.size(); ++b)
            out << (b % 16 == 0 ? "\n    " : " ") << Hex(r.data[b], 2) << ",";
        out << (r.data.empty() ? "0};\n\n" : "\n};\n\n");
    }

    if (!resources.empty()) {
        out << "const platform::ResourceEntry entries[] = {\n";
        for (size_t i = 0; i < resources.size(); ++i) {
            const Resource& r = resources[i];
            const std::string index = std::to_string(i);
            out << "    {" << KeyInitializer(r.type, "type" + index) << ", " << KeyInitializer(r.name, "name" + index)
                << ", " << Hex(r.language, 4) << ", data" << index << ", " << r.data.size() << "},\n";
        }
        out << "};\n\n";
    }

    out << "const platform::ResourceTable table = {\"" << Printable(tableName_) << "\", "
        << (resources.empty() ? "nullptr, 0" : "entries, sizeof entries / sizeof entries[0]") << ", "
        << (host_ ? "true" : "false") << "};\n\n"
        << "// Registers the table for the life of the image that holds it: before the image's other static\n"
        << "// objects are built (they may load strings) and after they are destroyed.\n"
        << "struct Registration\n"
        << "{\n"
        << "    Registration() { platform::RegisterResourceTable(table); }\n"
        << "    ~Registration() { platform::UnregisterResourceTable(table); }\n"
        << "};\n"
        << "Registration registration __attribute__((init_priority(" << kInitPriority << ")));\n\n"
        << "} // namespace\n";
    return out.str();
}

} // namespace rc
