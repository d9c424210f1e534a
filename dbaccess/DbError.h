#pragma once
// The access layer's error family. Every failure the layer reports is an
// EDbError carrying an SQL code: EDbServerError for an error status returned
// by the client library, EDbClientError for what the layer detects itself.

#include "base/Exception.h"

#include <cstdint>
#include <string>
#include <vector>

class EDbError : public Exception {
public:
    EDbError(std::string message, int sqlCode) : Exception(std::move(message)), SQLCode(sqlCode) {}
    int SQLCode;
};

// What a server error means for its caller, read from the error codes of the
// status when the error is raised (EDbServerError's constructor), never
// later from its text.
enum class TDbErrorKind : std::uint8_t {
    ekOther = 0,
    ekConnectionLost = 1,       // the attachment is gone (network, shutdown, lost connection)
    ekLockConflict = 2,         // lock conflict, deadlock, update conflict
    ekSystemTableProtected = 3, // the server keeps the system table read-only
    ekObjectInUse = 4,          // metadata update refused: object in use
    ekDuplicateKey = 5,         // unique or primary key violation
    ekConversion = 6,           // a value would not convert: conversion error, overflow, truncation,
                                // malformed string, failed transliteration, date out of range
};

// The kind of a client-library status vector (codes at its error clusters).
TDbErrorKind ClassifyStatus(const std::vector<std::intptr_t>& status);

// Built from a client-library error status. The message is composed as: the
// names of the failing component and its owners ("Owner.Name:" CR LF, left out
// when shorter than two characters), the client library's text for the SQL
// code, then every message of the status, one per line.
class EDbServerError : public EDbError {
public:
    EDbServerError(std::string message, int sqlCode, std::vector<std::intptr_t> status, long gdsCode)
        : EDbError(std::move(message), sqlCode), Status(std::move(status)), GDSCode(gdsCode),
          Kind(ClassifyStatus(Status)) {}
    std::vector<std::intptr_t> Status;  // the raw status vector, as the client library returned it
    long GDSCode;                       // the first error code of the status (isc_...)
    TDbErrorKind Kind;                  // what it means for the caller
};

// An error of the layer itself (bad parameter block item, wrong state, ...).
// SQLCode is its error number, or -1.
class EDbClientError : public EDbError {
public:
    explicit EDbClientError(std::string message, int errorNumber = -1, std::string reason = std::string())
        : EDbError(std::move(message), errorNumber), Reason(std::move(reason)) {}
    // The operating system's explanation, when the failure is the system's
    // (why the client library could not be loaded); empty otherwise.
    std::string Reason;
};
