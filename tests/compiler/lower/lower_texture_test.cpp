#include <gtest/gtest.h>
#include "LowerHarness.h"
#include "ir/ir_text.h"
namespace vorn::test {
TEST(Probe, Tex) {
  const char* src = "#version 300 es\nprecision mediump float;\nuniform sampler2D s;\nin vec2 p;\nout vec4 c;\nvoid main(){ c = texture(s, p); }\n";
  LowerHarness h;
  bool ok = h.lower(src, STAGE_KIND_FRAGMENT, 0x80200);
  printf("ok=%d stage=%s log=%s\n", ok, h.stage_, h.log_text().c_str());
  for (int l = 0; l < IR_SYMBOL_LISTS; ++l)
    for (ir_symbol* s = h.ir_->module->symbols[l]; s; s = s->next) printf("sym %d %s space %u\n", l, s->name, s->address_space);
}
}
