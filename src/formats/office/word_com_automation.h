#pragma once

#include <memory>

#include "formats/office/word_automation.h"

// Word driven through COM (ActiveQt). Defined on Windows only; elsewhere nothing calls these.
namespace lx {

// Loads the COM automation client on this thread and releases it again.
bool com_client_loads();

// Starts a real Word for each create_application call.
std::unique_ptr<WordAutomationFactory> make_com_word_automation();

}  // namespace lx
