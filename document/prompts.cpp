#include "document/prompts.h"

#include "app/qtprompts.h"

namespace {

Prompts* installed = nullptr;

}

Prompts* Prompts::instance()
{
    static QtPrompts standard;
    return installed ? installed : &standard;
}

void Prompts::setInstance(Prompts* prompts)
{
    installed = prompts;
}
