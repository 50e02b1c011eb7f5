# Shortcuts for the scripts in scripts/.
PREFIX ?= /usr/local
.PHONY: all run test install clean
all:
	bash scripts/build.sh
run:
	bash scripts/run.sh
test:
	bash scripts/test.sh
install: all
	cmake --install build --prefix $(PREFIX)
clean:
	rm -rf build
