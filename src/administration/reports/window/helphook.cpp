#include "administration/reports/window/helphook.h"

namespace reports {

namespace {

HelpHandler &handler()
{
    static HelpHandler h;
    return h;
}

} // namespace

void SetHelpHandler(HelpHandler h)
{
    handler() = std::move(h);
}

void ShowHelpTopic(int topic)
{
    if (handler())
        handler()(topic);
}

} // namespace reports
