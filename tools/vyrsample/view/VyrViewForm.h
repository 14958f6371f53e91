// VyrViewForm.h: the parameters of a viewer request, from its address and,
// for a POST, its body.
//
//   TVyrViewParams params = VyrViewParamsOf(req.params, req.method,
//                                           req.get_header_value("Content-Type"), req.body);
//
// Long paths come by POST as a query text ("kind=path&pts=..."), whatever
// the body's type says. The HTTP library itself reads a body whose type
// starts with application/x-www-form-urlencoded into the address's
// parameters: such a body is not read a second time.
#pragma once

#include "VyrViewQuery.h"

#include <string>

/// True when the HTTP library has read a body of `contentType` into the
/// request's parameters itself: the type starts with
/// "application/x-www-form-urlencoded" (parameters such as
/// ";charset=UTF-8" may follow).
bool VyrIsFormBody(const std::string& contentType);

/// Reads the query text `text` ("a=1&b=2", '+' for a space, %-escapes) into
/// `params`. Throws CVyrViewRefusal (400) for a malformed %-escape.
void VyrReadQueryText(const std::string& text, TVyrViewParams* params);

/// The request's parameters: `parsed` (those the HTTP library read), and for
/// a POST whose body the library did not read, the parameters of `body`.
/// Throws as VyrReadQueryText.
TVyrViewParams VyrViewParamsOf(const TVyrViewParams& parsed, const std::string& method, const std::string& contentType,
                               const std::string& body);
