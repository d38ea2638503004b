/*
 * A loadable SQLite extension that lets the online search's SQL Server statements run unchanged
 * on a SQLite file through the SQLite ODBC driver (its LoadExt= connection option):
 *
 *   varchar(n)         a type marker; SQLite parses "varchar(254)" inside CONVERT as a call
 *   CONVERT(type, v)   v as text cut to n bytes when type is a varchar(n) marker, else v
 *   lower(x)           folds the letters of Windows-1252, as the program compares names
 */

#include <sqlite3ext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

SQLITE_EXTENSION_INIT1

static const char kMarker[] = "\x01kx-varchar:";

static void VarcharFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
    (void)argc;
    sqlite3_int64 length = sqlite3_value_int64(argv[0]);
    char marker[64];
    if (length < 0) {
        length = 0;
    }
    snprintf(marker, sizeof marker, "%s%lld", kMarker, (long long)length);
    sqlite3_result_text(context, marker, -1, SQLITE_TRANSIENT);
}

static void ConvertFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
    (void)argc;
    const unsigned char* type = sqlite3_value_text(argv[0]);
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (type == NULL || strncmp((const char*)type, kMarker, sizeof kMarker - 1) != 0) {
        sqlite3_result_value(context, argv[1]);
        return;
    }
    long long limit = strtoll((const char*)type + sizeof kMarker - 1, NULL, 10);
    const unsigned char* text = sqlite3_value_text(argv[1]);
    int bytes = sqlite3_value_bytes(argv[1]);
    if (text == NULL) {
        sqlite3_result_null(context);
        return;
    }
    if (bytes > limit) {
        bytes = (int)limit;
    }
    sqlite3_result_text(context, (const char*)text, bytes, SQLITE_TRANSIENT);
}

static unsigned char Lower1252(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return (unsigned char)(c + 0x20);
    }
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

static void LowerFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
    (void)argc;
    const unsigned char* text = sqlite3_value_text(argv[0]);
    int bytes = sqlite3_value_bytes(argv[0]);
    if (text == NULL) {
        sqlite3_result_null(context);
        return;
    }
    unsigned char* out = sqlite3_malloc(bytes + 1);
    if (out == NULL) {
        sqlite3_result_error_nomem(context);
        return;
    }
    for (int i = 0; i < bytes; ++i) {
        out[i] = Lower1252(text[i]);
    }
    out[bytes] = 0;
    sqlite3_result_text(context, (const char*)out, bytes, sqlite3_free);
}

#ifdef _WIN32
__declspec(dllexport)
#endif
int sqlite3_extension_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
    (void)error;
    SQLITE_EXTENSION_INIT2(api);
    int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    int rc = sqlite3_create_function(db, "varchar", 1, flags, NULL, VarcharFunc, NULL, NULL);
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function(db, "convert", 2, flags, NULL, ConvertFunc, NULL, NULL);
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_create_function(db, "lower", 1, flags, NULL, LowerFunc, NULL, NULL);
    }
    return rc;
}
