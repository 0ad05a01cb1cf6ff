// Writes the C++ source of a compiled resource table: the bytes of every resource, the entry table
// and the object that registers the table with the platform while the image is loaded.
#pragma once

#include "platform/rc/ResourceScript.h"

#include <string>
#include <vector>

namespace rc {

class CodeWriter
{
public:
    // tableName names the table in diagnostics; host marks the host executable's own table.
    CodeWriter(std::string tableName, bool host, std::string sourceName);

    std::string Write(const std::vector<Resource>& resources) const;

private:
    static std::string KeyInitializer(const ResourceName& key, const std::string& nameArray);
    static std::string Comment(const Resource& resource);

    std::string tableName_;
    bool host_;
    std::string sourceName_;
};

} // namespace rc
