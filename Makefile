# Shortcuts for the scripts in scripts/.
PREFIX ?= /usr/local
.PHONY: all run test install deb clean
all:
	bash scripts/build.sh
run:
	bash scripts/run.sh
test:
	bash scripts/test.sh
install: all
	cmake --install build --prefix $(PREFIX)
# The Debian package build-package/tavox_*.deb, checked: sudo apt install ./build-package/tavox_*.deb
deb:
	bash scripts/package.sh
clean:
	rm -rf build build-package
