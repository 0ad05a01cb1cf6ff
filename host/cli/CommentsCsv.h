// comments.csv: the comments of a recording, one row each, for spreadsheets and scripts.
//
// Header "block,position,time,channel,text"; time in seconds from the recording's start (the block's start
// plus position times its sample interval, shortest round-trip form); text in UTF-8, quoted when it holds a
// comma, a quote or a line break, with quotes doubled. Rows end with "\n".
#pragma once

#include "host/recording/CommentStore.h"
#include "host/recording/Recording.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// One CSV field: as it stands, or quoted when it needs to be.
std::string CsvField(std::string_view text);

// Writes the rows. A comment in a block the recording does not have gets an empty time.
void WriteCommentsCsv(std::ostream& out, const hostrec::Recording& recording,
                      const std::vector<hostrec::CommentRecord>& comments);
// Writes the file (replacing one that exists). Throws CliError naming the file when it cannot be written.
void WriteCommentsCsvFile(const std::filesystem::path& path, const hostrec::Recording& recording,
                          const std::vector<hostrec::CommentRecord>& comments);

} // namespace cli
