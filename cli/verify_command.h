#pragma once

#include <string>

#include "command_line.h"
#include "command_output.h"
#include "image_verify.h"

namespace quarrow::cli {

// Checks every sector of the image and prints what it found, as text or,
// with json, as one JSON document. 0 when every sector judged is intact or
// unprotected (or the image has no codes), 1 when any is repairable or
// damaged or the image cannot be read, 130 when interrupted.
int RunVerify(const Command& command);

// What RunVerify prints for a finished check (status Done).
std::string VerifyText(const std::string& image, const VerifyResult& result);
void WriteVerifyJson(Output& out, const std::string& image, const VerifyResult& result);

} // namespace quarrow::cli
