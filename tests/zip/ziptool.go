// Go's archive/zip as another tool writing and reading archives of a tree
// (go run ziptool.go ...).
//   write ARCHIVE  the current directory into ARCHIVE with Create, which
//                  keeps no Unix modes
//   read ARCHIVE   every file read to its end, which checks its CRC; exit
//                  status 1 when one fails
package main

import (
	"archive/zip"
	"fmt"
	"io"
	"io/fs"
	"os"
	"path/filepath"
)

func write(archive string) error {
	out, err := os.Create(archive)
	if err != nil {
		return err
	}
	w := zip.NewWriter(out)
	err = filepath.WalkDir(".", func(path string, d fs.DirEntry, err error) error {
		if err != nil || path == "." {
			return err
		}
		if d.IsDir() {
			_, err = w.Create(path + "/")
			return err
		}
		if !d.Type().IsRegular() {
			return nil
		}
		entry, err := w.Create(path)
		if err != nil {
			return err
		}
		content, err := os.ReadFile(path)
		if err == nil {
			_, err = entry.Write(content)
		}
		return err
	})
	if err == nil {
		err = w.Close()
	}
	if closeErr := out.Close(); err == nil {
		err = closeErr
	}
	return err
}

func read(archive string) error {
	r, err := zip.OpenReader(archive)
	if err != nil {
		return err
	}
	defer r.Close()
	for _, f := range r.File {
		in, err := f.Open()
		if err != nil {
			return fmt.Errorf("%s: %w", f.Name, err)
		}
		_, err = io.Copy(io.Discard, in)
		in.Close()
		if err != nil {
			return fmt.Errorf("%s: %w", f.Name, err)
		}
	}
	return nil
}

func main() {
	var err error
	if os.Args[1] == "write" {
		err = write(os.Args[2])
	} else {
		err = read(os.Args[2])
	}
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
