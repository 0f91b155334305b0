// Filled as the studies are built.
