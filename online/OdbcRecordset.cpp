/*
 * Runs one query on a statement of an OdbcConnection and shows its rows one rowset at a time. Open
 * allocates the statement and sets a static read-only cursor with the connection's query time-out.
 * It then binds the text parameters and the text columns column-wise, executes, and fetches the
 * first rowset; FetchNext moves on from there. The driver writes straight into rowStatus_,
 * rowsFetchedRaw_, lengths_ and buffers_, and it reads parameters_. These members must keep their
 * storage while the statement is open, and Open rebuilds them only after Close has freed the old
 * statement. Errors go to the connection's Error() and set failed_.
 */
#include "online/OdbcRecordset.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <type_traits>

namespace kx {

// The header declares the driver-written arrays as long, unsigned long and unsigned short. These
// checks make their addresses usable as SQLLEN, SQLULEN and SQLUSMALLINT pointers, or stop the
// build.
static_assert(std::is_same_v<SQLLEN, long>, "row length buffers hold SQLLEN");
static_assert(std::is_same_v<SQLULEN, unsigned long>, "the fetched count is SQLULEN");
static_assert(std::is_same_v<SQLUSMALLINT, unsigned short>, "row status is SQLUSMALLINT");

OdbcRecordset::OdbcRecordset(OdbcConnection& connection, std::vector<size_t> columnBytes,
                             size_t rowsetSize)
    : connection_(connection), columnBytes_(std::move(columnBytes)), rowsetSize_(rowsetSize) {}

OdbcRecordset::~OdbcRecordset() {
    Close();
}

bool OdbcRecordset::Open(const std::string& sql, const std::vector<std::string>& parameters) {
    Close();
    // Reset after Close, so the failure of an earlier query does not carry over to this one.
    failed_ = false;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!connection_.IsOpen() ||
        !SQL_SUCCEEDED(
            SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection_.Handle()), &stmt))) {
        connection_.SetError("cannot allocate an ODBC statement");
        return false;
    }
    stmt_ = stmt;
    SQLSetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY),
                   0);
    SQLSetStmtAttr(
        stmt, SQL_ATTR_QUERY_TIMEOUT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(connection_.QueryTimeoutSeconds())), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                   0);
    // With a row array size above 1, each SQLFetchScroll fills up to rowsetSize_ rows. It puts one
    // status per row in rowStatus_ and the row count in rowsFetchedRaw_.
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(rowsetSize_)), 0);
    // Sized before its address is handed over. Every status starts as SQL_ROW_NOROW, so rows the
    // fetch does not reach read as missing.
    rowStatus_.assign(rowsetSize_, SQL_ROW_NOROW);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &rowsFetchedRaw_, 0);

    // The driver reads bound parameters when the statement executes, so the values are copied into
    // a member that lives until the next Open. They are not used as pointers into the caller's
    // vector.
    parameters_ = parameters;
    parameterLengths_.assign(parameters_.size(), 0);
    for (size_t p = 0; p < parameters_.size(); ++p) {
        std::string& value = parameters_[p];
        parameterLengths_[p] = static_cast<SQLLEN>(value.size());
        // ODBC numbers parameters from 1. The declared column size is never 0, even for an empty
        // value, and the length indicator gives the exact byte count.
        if (!SQL_SUCCEEDED(SQLBindParameter(
                stmt, static_cast<SQLUSMALLINT>(p + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                std::max<SQLULEN>(1, value.size()), 0, value.data(),
                static_cast<SQLLEN>(value.size() + 1), &parameterLengths_[p]))) {
            connection_.SetError(OdbcConnection::Diagnostics(SQL_HANDLE_STMT, stmt));
            Close();
            failed_ = true;
            return false;
        }
    }
    if (!SQL_SUCCEEDED(SQLExecDirect(
            stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS))) {
        connection_.SetError(OdbcConnection::Diagnostics(SQL_HANDLE_STMT, stmt));
        Close();
        failed_ = true;
        return false;
    }
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    resultColumns_ = columns > 0 ? static_cast<size_t>(columns) : 0;
    // Only columns that the result has and that have a buffer size are bound. With a 3-column
    // result and 5 buffer sizes, columns 3 and 4 keep empty buffers and read as empty and NULL.
    size_t bound = std::min(resultColumns_, columnBytes_.size());
    buffers_.assign(columnBytes_.size(), {});
    // Every length starts as SQL_NULL_DATA, so a value the fetch never writes reads as NULL.
    lengths_.assign(columnBytes_.size(), std::vector<long>(rowsetSize_, SQL_NULL_DATA));
    for (size_t c = 0; c < bound; ++c) {
        // Column-wise layout: row r of column c starts at r * columnBytes_[c], and each element
        // takes columnBytes_[c] bytes including the terminator.
        buffers_[c].assign(columnBytes_[c] * rowsetSize_, '\0');
        if (!SQL_SUCCEEDED(SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR,
                                      buffers_[c].data(), static_cast<SQLLEN>(columnBytes_[c]),
                                      lengths_[c].data()))) {
            connection_.SetError(OdbcConnection::Diagnostics(SQL_HANDLE_STMT, stmt));
            Close();
            failed_ = true;
            return false;
        }
    }
    // An empty result is not an error. FetchRowset returns false without setting failed_, so Open
    // returns true and IsEOF() is true; only a failed first fetch closes the statement.
    if (!FetchRowset() && failed_) {
        Close();
        return false;
    }
    return true;
}

bool OdbcRecordset::FetchRowset() {
    // Zeroed first, so a fetch that writes no count is not read with the previous rowset's count.
    // The count is clamped to rowsetSize_ afterwards.
    rowsFetchedRaw_ = 0;
    SQLRETURN rc = SQLFetchScroll(static_cast<SQLHSTMT>(stmt_), SQL_FETCH_NEXT, 0);
    if (rc == SQL_NO_DATA) {
        rowsFetched_ = 0;
        return false;
    }
    if (!SQL_SUCCEEDED(rc)) {
        connection_.SetError(
            OdbcConnection::Diagnostics(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_)));
        rowsFetched_ = 0;
        failed_ = true;
        return false;
    }
    rowsFetched_ = std::min<size_t>(rowsFetchedRaw_, rowsetSize_);
    return rowsFetched_ > 0;
}

bool OdbcRecordset::FetchNext() {
    if (stmt_ == nullptr) {
        return false;
    }
    return FetchRowset();
}

// A row past the fetched count, a deleted or missing row, or an unbound column all count as NULL.
bool OdbcRecordset::IsNull(size_t row, size_t column) const {
    if (row >= rowsFetched_ || column >= buffers_.size() || buffers_[column].empty() ||
        rowStatus_[row] == SQL_ROW_DELETED || rowStatus_[row] == SQL_ROW_NOROW) {
        return true;
    }
    return lengths_[column][row] == SQL_NULL_DATA;
}

std::string_view OdbcRecordset::Value(size_t row, size_t column) const {
    if (row >= rowsFetched_ || column >= buffers_.size() || buffers_[column].empty()) {
        return {};
    }
    if (rowStatus_[row] == SQL_ROW_DELETED || rowStatus_[row] == SQL_ROW_NOROW) {
        return {};
    }
    // The length is the size of the whole value, even when the buffer held less. With columnBytes_
    // of 16 and a 20-byte value, length is 20, so the view covers the first 15 bytes. A column
    // given 0 bytes has an empty buffer and returned earlier, so size - 1 never wraps.
    long length = lengths_[column][row];
    if (length == SQL_NULL_DATA || length < 0) {
        return {};
    }
    size_t size = columnBytes_[column];
    // A value longer than its buffer arrives cut, with its terminator in the last byte.
    size_t bytes = static_cast<size_t>(length) < size ? static_cast<size_t>(length) : size - 1;
    const char* start = buffers_[column].data() + row * size;
    return std::string_view(start, bytes);
}

bool OdbcRecordset::GetText(size_t column, std::string& text) {
    text.clear();
    if (stmt_ == nullptr || rowsFetched_ == 0) {
        return false;
    }
    // SQLGetData hands the value over in parts of at most 255 bytes plus a terminator. It returns
    // SQL_SUCCESS_WITH_INFO while more remains and SQL_SUCCESS on the last part. For a 600-byte
    // value, length 600 appends 255, length 345 appends 255, and length 90 appends 90 with
    // SQL_SUCCESS, 600 bytes in all.
    char piece[256];
    while (true) {
        SQLLEN length = 0;
        SQLRETURN rc =
            SQLGetData(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(column + 1),
                       SQL_C_CHAR, piece, sizeof piece, &length);
        // Also reached when an earlier call has already returned the whole value.
        if (rc == SQL_NO_DATA) {
            return true;
        }
        if (!SQL_SUCCEEDED(rc)) {
            connection_.SetError(
                OdbcConnection::Diagnostics(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_)));
            return false;
        }
        if (length == SQL_NULL_DATA) {
            return true;
        }
        size_t got = (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof piece))
                         ? sizeof piece - 1
                         : static_cast<size_t>(length);
        text.append(piece, got);
        if (rc == SQL_SUCCESS) {
            return true;
        }
    }
}

// Freeing the statement drops its bindings. A rowsFetched_ of 0 makes IsEOF() true and Value
// empty, while the buffers stay allocated until the next Open rebuilds them.
void OdbcRecordset::Close() {
    if (stmt_ != nullptr) {
        SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_));
        stmt_ = nullptr;
    }
    rowsFetched_ = 0;
}

}  // namespace kx
