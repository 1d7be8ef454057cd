# Tests of this concern built on its own: target_sources(test_mainframe PRIVATE ...).
