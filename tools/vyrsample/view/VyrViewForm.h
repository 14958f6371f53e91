// VyrViewForm.h: the parameters of a viewer request, from its address and,
// for a POST, its body.
//
//   TVyrViewParams params = VyrViewParamsOf(req.params, req.method, req.body);
//
// Long paths come by POST as a query text ("kind=path&pts=..."), whatever
// the body's type says (application/x-www-form-urlencoded, with or without
// parameters such as ";charset=UTF-8", text/plain, none). The transport
// reads only the address's parameters, so a body is read here, once.
#pragma once

#include "VyrViewQuery.h"

#include <string>

/// Reads the query text `text` ("a=1&b=2", '+' for a space, %-escapes) into
/// `params`. Throws CVyrViewRefusal (400) for a malformed %-escape.
void VyrReadQueryText(const std::string& text, TVyrViewParams* params);

/// The request's parameters: `parsed` (those of the address), and for a POST
/// those of `body`. Throws as VyrReadQueryText.
TVyrViewParams VyrViewParamsOf(const TVyrViewParams& parsed, const std::string& method, const std::string& body);
