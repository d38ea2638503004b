#pragma once
// A read-only static cursor over one query, fetched in rowsets with the columns bound
// column-wise into fixed buffers and a row status array, the way the online search reads.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "online/OdbcConnection.h"

namespace kx {

class OdbcRecordset {
  public:
    // columnBytes: the buffer of each bound text column (terminator included), in select-list
    // order. A result with fewer columns binds only those it has; the others read as empty.
    OdbcRecordset(OdbcConnection& connection, std::vector<size_t> columnBytes, size_t rowsetSize);
    ~OdbcRecordset();
    OdbcRecordset(const OdbcRecordset&) = delete;
    OdbcRecordset& operator=(const OdbcRecordset&) = delete;

    // Executes the query and fetches the first rowset. False on a database error. Each "?" of
    // the statement takes the next parameter, bound as text: values never become SQL.
    bool Open(const std::string& sql, const std::vector<std::string>& parameters = {});
    bool IsOpen() const { return stmt_ != nullptr; }
    // No row in the current rowset: the result set is exhausted (or was empty).
    bool IsEOF() const { return rowsFetched_ == 0; }
    // Fetches the next rowset; false at the end of the result set or on an error (Failed()).
    bool FetchNext();
    bool Failed() const { return failed_; }
    size_t RowsFetched() const { return rowsFetched_; }
    // A bound value; empty when its row is deleted or missing, or the value is NULL.
    std::string_view Value(size_t row, size_t column) const;
    // The value is SQL NULL (a missing row or column counts as NULL too).
    bool IsNull(size_t row, size_t column) const;
    // Column `column` of the current row read as text without binding (rowset size 1 only).
    bool GetText(size_t column, std::string& text);
    size_t ResultColumns() const { return resultColumns_; }
    void Close();

  private:
    bool FetchRowset();

    OdbcConnection& connection_;
    std::vector<size_t> columnBytes_;
    size_t rowsetSize_;
    void* stmt_ = nullptr;
    std::vector<std::string> parameters_;  // kept until the statement is closed
    std::vector<long> parameterLengths_;   // SQLLEN per parameter
    std::vector<std::vector<char>> buffers_;
    std::vector<std::vector<long>> lengths_;  // SQLLEN per row
    std::vector<unsigned short> rowStatus_;   // SQLUSMALLINT per row
    unsigned long rowsFetchedRaw_ = 0;        // SQLULEN
    size_t rowsFetched_ = 0;
    size_t resultColumns_ = 0;
    bool failed_ = false;
};

}  // namespace kx
