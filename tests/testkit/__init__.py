"""What the Python suites share (the end-to-end, Windows, fault and package suites and the
benchmarks): the test command puts the tests' folder on PYTHONPATH, so each imports this package."""
