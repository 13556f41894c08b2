#include "remote/ParsedEventData.h"

#include <utility>

#include "remote/CommandTokenizer.h"

namespace QelGame {

ParsedEventData::ParsedEventData(const CQelString& text)
{
    if (!parse(text)) {
        m_commands.clear();
        m_error = true;
    }
}

// Every step either reads a token that moves the position on or ends the
// parse (an error token, which does not move, always ends it), so any text
// ends after at most one step per character.
bool ParsedEventData::parse(const CQelString& text)
{
    using T = CommandTokenizer;
    CommandTokenizer tokens;
    tokens.setText(text);
    tokens.next();
    for (;;) {
        if (tokens.getKind() == T::tkEndOfFile)
            return true;
        if (tokens.getKind() != T::tkIdent)
            return false;
        auto command = std::make_unique<ParsedCommand>();
        command->setEntityName(tokens.getText());
        tokens.next();
        if (tokens.getKind() != T::tkDot)
            return false;
        tokens.next();
        if (tokens.getKind() != T::tkIdent)
            return false;
        command->setEventName(tokens.getText());
        tokens.next();

        if (tokens.getKind() == T::tkOpen) {
            tokens.next();
            int count = 0;
            while (tokens.getKind() != T::tkClose) {
                if (tokens.getKind() == T::tkString) {
                    auto* param = new ForeignStringParam();
                    param->setData(tokens.getText());
                    command->addParam(param);
                } else if (tokens.getKind() == T::tkNumber) {
                    auto* param = new ForeignFloatParam();
                    param->setData(static_cast<float>(tokens.getNumber()));
                    command->addParam(param);
                } else {
                    return false;
                }
                ++count;
                tokens.next();
            }
            if (count == 0)
                return false;
            tokens.next();
        } else if (tokens.getKind() != T::tkEndOfFile) {
            // A command without arguments followed by more text is dropped,
            // and reading goes on at the token after its event name.
            continue;
        }

        if (tokens.getKind() == T::tkAdd) {
            tokens.next();
            if (tokens.getKind() != T::tkNumber || tokens.getNumber() < 0)
                return false;
            command->setDelay(tokens.getNumber());
            tokens.next();
        }
        m_commands.push_back(std::move(command));

        if (tokens.getKind() == T::tkEndOfFile)
            return true;
        if (tokens.getKind() != T::tkBar)
            return false;
        tokens.next();
        if (tokens.getKind() == T::tkEndOfFile)
            return false;
    }
}

} // namespace QelGame
