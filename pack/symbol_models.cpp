#include "pack/symbol_models.h"

namespace quorvex::pack {

std::unique_ptr<symbol_models> fresh_models() {
  auto models = std::make_unique<symbol_models>();
  reset_model(&models->main);
  reset_model(&models->distance);
  models->symbol_count = 0;
  return models;
}

}  // namespace quorvex::pack
