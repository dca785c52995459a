#pragma once
// The number wrenlix-cli gives a conversation (1, 2, ... in order of first
// sight), for modules other than the conversation commands that print
// events naming one. Main thread only.
#include <memory>

class MsnSession;

// Numbers (and announces) the conversation on first sight; 0 for null.
int CliConversationNumber(const std::shared_ptr<MsnSession>& session);
