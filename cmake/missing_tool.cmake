# Run by a test whose tool was not found at configuration: fails, naming the tool.
message(FATAL_ERROR "${TOOL} is not installed, so this check cannot run; install it (scripts/install-deps.sh) and configure again")
