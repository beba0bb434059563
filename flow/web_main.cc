// The page's program: the web host, the program, and a fresh start after each end.
#include <emscripten.h>

#include <vector>

#include "flow/program.h"
#include "host/web/keyboard_event.h"
#include "host/web/web_host.h"

namespace {

using namespace quillmere;

WebHost* running = nullptr;  // null between an end and the next start
bool restart = false;
PasteKeys paste;
// Where the page's script puts an event's key and code, or a piece of a
// paste, before it calls in: each NUL-terminated.
char text[1024];

EM_JS(void, PageEnded, (int ended), { quillmerePage.ended(ended); });

// A key or a tap while the program has ended starts it again, and is taken
// by that: it does not also reach the new run.
bool Restart() {
  if (running) return false;
  restart = true;
  return true;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* quillmere_text() { return text; }

// The event's key and code are in `text`, one after the other; the flags
// are 1 Shift, 2 Ctrl, 4 Alt, 8 Meta, 16 AltGr, 32 text selected. Returns 1
// when the page takes the key, so that the browser does nothing more with it.
EMSCRIPTEN_KEEPALIVE int quillmere_key(int flags) {
  const std::string_view key(text);
  const KeyboardEventInfo event{.key = key,
                                .code = std::string_view(text + key.size() + 1),
                                .shift = (flags & 1) != 0,
                                .ctrl = (flags & 2) != 0,
                                .alt = (flags & 4) != 0,
                                .meta = (flags & 8) != 0,
                                .alt_graph = (flags & 16) != 0,
                                .selection = (flags & 32) != 0};
  const EventKeys keys = KeysOfEvent(event);
  if (keys.kind == EventKeys::kBrowser) return 0;
  if (Restart()) return 1;
  if (keys.kind == EventKeys::kBreak) {
    running->PressBreak();
  } else {
    running->AddKeys(keys.keys);
  }
  return 1;
}

// A piece of pasted text, in `text`; `last` ends the paste.
EMSCRIPTEN_KEEPALIVE void quillmere_paste(int last) {
  std::vector<KeyResult> keys;
  paste.Feed(text, keys);
  if (last) paste.Finish(keys);
  if (running) running->AddKeys(keys);
}

EMSCRIPTEN_KEEPALIVE void quillmere_tap() { Restart(); }

}  // extern "C"

int main() {
  for (;;) {
    {
      WebHost host;
      running = &host;
      RunProgram(host);  // its last screen stays on the page
      running = nullptr;
    }
    PageEnded(1);
    restart = false;
    while (!restart) WaitForPage(-1);
    PageEnded(0);
  }
}
