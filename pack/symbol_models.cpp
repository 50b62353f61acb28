/*
 * Makes symbol_models on the heap already reset: reset_model runs on the main and distance models,
 * and the symbol count returns to zero.
 */
#include "pack/symbol_models.h"

namespace quorvex::pack {

std::unique_ptr<symbol_models> fresh_models() {
  auto models = std::make_unique<symbol_models>();
  reset_models(*models);
  return models;
}

void reset_models(symbol_models& models) {
  reset_model(&models.main);
  reset_model(&models.distance);
  models.symbol_count = 0;
}

}  // namespace quorvex::pack
