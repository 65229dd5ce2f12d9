/*
 * Defines the engine's single workspace, binds the report sink and layout cache to its members
 * during static initialization, and resets it on request.
 */
#include "state/workspace.h"

#include "io/report_sink.h"
#include "state/blocks.h"

namespace vorel {

// Stays above bound: objects of one file are initialized in definition order.
Workspace workspace;

namespace {

void bind_report_sink() {
  bind_report(&kio_comm.makeio, &workspace.files.out);
  io::bind_layout_cache(&workspace.layouts);
}

// The sink is bound from the moment the engine is loaded.
const bool bound = (bind_report_sink(), true);

}  // namespace

void reset_workspace() {
  workspace.files.close_all();
  // Cleared member by member so that layouts survives; a new member needs its own line.
  workspace.iteration = {};
  workspace.report = {};
  workspace.factors = {};
  workspace.mixture = {};
  workspace.estimate = {};
  workspace.formats = {};
  workspace.dataset = {};
  workspace.selection = {};
  workspace.frozen = {};
  workspace.outcome.reset();
  workspace.transport = {};
  workspace.reactant_gas = {};
  workspace.library = {};
  workspace.reactants = {};
  bind_report_sink();
}

}  // namespace vorel
