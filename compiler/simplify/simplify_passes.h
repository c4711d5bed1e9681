// The passes that drive the node simplifier: simplifying every node, the
// removal of writes of undefined values, and the two stage markers.
#pragma once

#include <cstdint>

struct pass_context;

int32_t simplify_nodes(pass_context *pass);
int32_t remove_undefs(pass_context *pass);
int32_t upper_lir_begins(pass_context *pass);
int32_t upper_lir_ends(pass_context *pass);
