// KLExceptions.h — the platform's exception classes.
//
// Exception is the platform's base class: "guard" blocks of the library catch it. Its message is
// UTF-16; what() gives the same text in UTF-8 for diagnostics.
#pragma once
#include <exception>
#include <string>

#include "rtl/KLUnicode.h"

class Exception : public std::exception {
public:
    explicit Exception(UnicodeString Msg);
    const UnicodeString& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    UnicodeString FMessage;
    std::string FUtf8;
};

#define KL_DECLARE_EXCEPTION(Name, Base) \
    class Name : public Base {           \
    public:                              \
        using Base::Base;                \
    }

KL_DECLARE_EXCEPTION(EKalamosError, Exception);  // faults and misuse in the document layer and the system
KL_DECLARE_EXCEPTION(EConvertError, Exception);  // text that is not a number, date, ...
KL_DECLARE_EXCEPTION(EVariantError, Exception);  // variant operations
KL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
KL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError);
KL_DECLARE_EXCEPTION(EIntOverflow, Exception);
KL_DECLARE_EXCEPTION(EZeroDivide, Exception);
KL_DECLARE_EXCEPTION(EInvalidCast, Exception);
KL_DECLARE_EXCEPTION(EInvalidOperation, Exception);
KL_DECLARE_EXCEPTION(EArgumentException, Exception);
KL_DECLARE_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
KL_DECLARE_EXCEPTION(EListError, Exception);  // index out of range in lists and collections
KL_DECLARE_EXCEPTION(EAssertionFailed, Exception);
KL_DECLARE_EXCEPTION(EStreamError, Exception);
KL_DECLARE_EXCEPTION(EFilerError, EStreamError);
KL_DECLARE_EXCEPTION(EReadError, EFilerError);  // malformed or truncated component streams
KL_DECLARE_EXCEPTION(EWriteError, EFilerError);
KL_DECLARE_EXCEPTION(EClassNotFound, EFilerError);
KL_DECLARE_EXCEPTION(EFOpenError, EStreamError);
KL_DECLARE_EXCEPTION(EDatabaseError, Exception);
KL_DECLARE_EXCEPTION(EThread, Exception);
