// Filled in by the work on evaluators.
