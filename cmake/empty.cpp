// Placeholder so an empty subsystem still builds a library.
