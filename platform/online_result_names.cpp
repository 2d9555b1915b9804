/*
 * Maps result codes to their SDK names through a fixed table searched from the top.
 */
#include "online_services.h"

namespace bkw::eos {

namespace {

struct ResultName {
    Result result;
    const char* name;
};

constexpr ResultName resultNames[] = {
    {Result::Success, "EOS_Success"},
    {Result::InvalidUser, "EOS_InvalidUser"},
    {Result::AlreadyConfigured, "EOS_AlreadyConfigured"},
    {Result::NotImplemented, "EOS_NotImplemented"},
    {Result::NotFound, "EOS_NotFound"},
    {Result::DuplicateNotAllowed, "EOS_DuplicateNotAllowed"},
};

} // namespace

const char* sdkResultName(Result result) {
    for (const ResultName& entry : resultNames) {
        if (entry.result == result) {
            return entry.name;
        }
    }
    // Reached by codes missing from the table, such as 7. Every name returned is a string literal,
    // so callers must not free it.
    return "EOS_UnexpectedError";
}

} // namespace bkw::eos
