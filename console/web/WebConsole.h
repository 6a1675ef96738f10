// The console in a web page: the program compiled to WebAssembly, the
// screen model drawn cell by cell on the page's canvas (web/page.js), keys
// and pointer events from the page's own event queue. A read that finds
// the queue empty shows the model and waits for the page's next event; the
// page's JavaScript goes on running meanwhile (the wait unwinds the stack).
//
// The editor's full screen is the page's 80x25 canvas; there is nothing to
// take over or give back.
#pragma once

#include <cstdint>

#include "console/ScreenConsole.h"

namespace tintlab {

class WebConsole : public ScreenConsole {
public:
    explicit WebConsole(const TargetProfile& profile);

    bool SharesColours() const override { return true; }
    void NoteColours(const char* statement) override;
    // Shows the last state of the model; true, as nothing can be lost.
    bool Finish();

protected:
    std::uint8_t NextKeyByte() override;
    InputEvent NextEvent() override;
    void Bell() override;

private:
    void Show();
};

}  // namespace tintlab
