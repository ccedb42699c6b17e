//! rust_zip_tool write ARCHIVE: the current directory into ARCHIVE,
//! deflated, with each file's Unix mode.
//! rust_zip_tool read ARCHIVE: every entry read to its end, which checks
//! its CRC; exit status 1 when one fails.
use std::fs;
use std::io::{Read, Write};
use std::os::unix::fs::PermissionsExt;
use std::path::Path;
use std::process::exit;

fn add_tree(zip: &mut zip::ZipWriter<fs::File>, directory: &Path, prefix: &str) -> std::io::Result<()> {
    let mut names: Vec<_> = fs::read_dir(directory)?.map(|e| e.unwrap().file_name()).collect();
    names.sort();
    for name in names {
        let path = directory.join(&name);
        let stored = format!("{}{}", prefix, name.to_string_lossy());
        let metadata = fs::symlink_metadata(&path)?;
        let options = zip::write::FileOptions::default().unix_permissions(metadata.permissions().mode() & 0o777);
        if metadata.is_dir() {
            zip.add_directory(stored.clone(), options)?;
            add_tree(zip, &path, &format!("{}/", stored))?;
        } else if metadata.is_file() {
            zip.start_file(stored, options)?;
            zip.write_all(&fs::read(&path)?)?;
        }
    }
    Ok(())
}

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.len() != 3 {
        eprintln!("usage: rust_zip_tool write|read ARCHIVE");
        exit(2);
    }
    if args[1] == "write" {
        let mut zip = zip::ZipWriter::new(fs::File::create(&args[2]).unwrap());
        add_tree(&mut zip, Path::new("."), "").unwrap();
        zip.finish().unwrap();
        return;
    }
    let mut archive = zip::ZipArchive::new(fs::File::open(&args[2]).unwrap()).unwrap();
    for i in 0..archive.len() {
        let mut entry = archive.by_index(i).unwrap();
        let mut content = Vec::new();
        if let Err(error) = entry.read_to_end(&mut content) {
            eprintln!("{}: {}", entry.name(), error);
            exit(1);
        }
    }
}
