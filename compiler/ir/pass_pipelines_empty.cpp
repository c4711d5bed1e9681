// The two pass pipelines hold no pass until the optimisation passes exist;
// replace this file with the real tables then.
#include "ir/ir_pass.h"

const pass_pipeline_entry pass_pipeline_1[] = {{nullptr, nullptr}};
const pass_pipeline_entry pass_pipeline_2[] = {{nullptr, nullptr}};
