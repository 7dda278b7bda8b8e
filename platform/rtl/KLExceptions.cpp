/*
 * Converts the message at construction, so what() need not allocate.
 */
#include "rtl/KLExceptions.h"

#include <utility>

// FUtf8 reads FMessage because Msg is already moved from.
Exception::Exception(UnicodeString Msg) : FMessage(std::move(Msg)), FUtf8(UnicodeToUTF8(FMessage)) {}
