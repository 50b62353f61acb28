/*
 * Builds, resets and fills the two adaptive code models: fresh or reset models get their counts
 * from models_with, and rebuild_models builds both trees together, copying one build made once
 * when no symbol has been counted yet.
 */
#include "pack/encoder/symbol_models.h"

namespace quorvex::pack {

void rebuild_code_trees_in_thread(list_model* a, list_model* b) {
  // thread_local gives each thread its own work area, so rebuilds running in different threads
  // never share it.
  thread_local rebuild_work work;
  rebuild_code_trees(&work, a->frequency_table, a->leaf_list, a->joined_children, b->frequency_table, b->leaf_list,
                     b->joined_children);
}

std::unique_ptr<symbol_models> fresh_models() {
  auto models = std::make_unique<symbol_models>();
  reset_models(*models);
  return models;
}

void reset_models(symbol_models& models) {
  reset_list_model(&models.main);
  reset_list_model(&models.distance);
  models.symbol_count = 0;
}

void models_with(const symbol_counts& counts, symbol_models& models) {
  reset_models(models);
  for (int32_t s = 0; s < code_symbols; ++s) {
    models.main.frequency_table[s] += counts.main[s];
    models.distance.frequency_table[s] += counts.distance[s];
  }
  models.symbol_count = counts.symbols;
}

namespace {

void rebuild_both(symbol_models& models) {
  rebuild_code_trees_in_thread(&models.main, &models.distance);
}

// The trees every entry starts with.
const symbol_models& first_built() {
  // Built on first use; a function-local static is initialised once, even when several threads
  // reach it together.
  static const symbol_models built = [] {
    symbol_models models;
    reset_models(models);
    rebuild_both(models);
    return models;
  }();
  return built;
}

}  // namespace

void rebuild_models(symbol_models& models) {
  // Nothing counted yet: the state every entry starts with.
  if (models.symbol_count == 0) {
    models = first_built();
  } else {
    rebuild_both(models);
  }
}

}  // namespace quorvex::pack
