# Front door for the common jobs; scripts/bootstrap.sh does the work and
# installs what a fresh Debian machine is missing.

.PHONY: example test clean

# Builds everything and prints the rendered HTML report example.
example:
	@bash scripts/bootstrap.sh example

test:
	bash scripts/bootstrap.sh test

clean:
	rm -rf build build-*
