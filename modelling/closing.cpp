// Filled as the modelling mode is built.
