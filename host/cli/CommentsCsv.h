// comments.csv: the comments of a recording, one row each, for spreadsheets and scripts.
//
// Header "block,position,time,channel,text"; time in seconds from the recording's start (the block's start
// plus position over its sample rate, with TimeDecimals decimals and trailing zeros dropped); text in UTF-8, quoted when it holds a
// comma, a quote or a line break, with quotes doubled. Rows end with "\n".
#pragma once

#include "host/cli/OutputFiles.h"
#include "host/recording/CommentStore.h"
#include "host/recording/Recording.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// The decimals that tell a block's sample times apart: the fewest whose last digit is no longer than the
// sample interval (1 kHz: 3, 2 kHz: 4, 360 Hz: 3), one more when the sample times do not end there exactly
// (360 Hz: 4). At most 9.
int TimeDecimals(double sampleInterval);

// Appends value with `decimals` decimals as std::to_chars prints it in fixed notation, trailing zeros of
// the decimals (and then a bare point) dropped. std::to_chars takes about a thousand instructions for such a
// number; the digits come from the value scaled and rounded instead whenever that rounding is certain, and
// from std::to_chars otherwise.
void AppendFixed(std::string& out, double value, int decimals);

// One CSV field: as it stands, or quoted when it needs to be.
std::string CsvField(std::string_view text);
// Appends the CSV field of text to out.
void AppendCsvField(std::string& out, std::string_view text);

// Writes the header line and then a row for each comment added, gathered in a buffer that goes to the
// stream a few tens of kilobytes at a time and when the writer ends. A comment in a block the recording
// does not have gets an empty time.
class CommentsCsvWriter {
public:
    CommentsCsvWriter(std::ostream& out, const hostrec::Recording& recording);
    CommentsCsvWriter(const CommentsCsvWriter&) = delete;
    CommentsCsvWriter& operator=(const CommentsCsvWriter&) = delete;
    ~CommentsCsvWriter() { Flush(); }

    void Add(const hostrec::CommentRecord& comment);
    // A row of the comment with text for its text, in UTF-8.
    void Add(const hostrec::CommentRecord& comment, std::string_view text);
    void Flush();

private:
    std::ostream* out_;
    const hostrec::Recording* recording_;
    std::string text_;
    std::vector<int> decimals_; // TimeDecimals of each block
};

// Writes the rows of comments.
void WriteCommentsCsv(std::ostream& out, const hostrec::Recording& recording,
                      const std::vector<hostrec::CommentRecord>& comments);
// Writes the temporary file of the output path in files, calling rows with the writer to add the rows.
// Throws CliError naming the file and the reason when it cannot be written.
void WriteCommentsCsvFile(OutputFiles& files, const std::filesystem::path& path, const hostrec::Recording& recording,
                          const std::function<void(CommentsCsvWriter&)>& rows);

} // namespace cli
