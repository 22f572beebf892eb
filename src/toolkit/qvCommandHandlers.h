#pragma once

/// What the toolkit calls where a command or gesture given to its windows begins and ends.
/// A command begins with the first input, command or toolkit notice a window takes while no
/// command is open, and ends after a message the windows handled once no other message is
/// being handled or waiting and no mouse button is held (a drag ends with its button's
/// release). Null members call nothing.
struct CommandHandlers {
    void (*begin)() = nullptr;
    void (*end)() = nullptr;
};

/// Sets the handlers and answers those set before.
CommandHandlers SetCommandHandlers(CommandHandlers handlers);
