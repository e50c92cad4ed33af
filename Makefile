# Front door for the common jobs; scripts/bootstrap.sh does the work and
# installs what a fresh Debian machine is missing.

.PHONY: test clean

test:
	bash scripts/bootstrap.sh test

clean:
	rm -rf build build-*
