// Placeholder until the headless back end lands.
