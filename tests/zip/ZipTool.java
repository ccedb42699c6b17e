// Java's java.util.zip as another tool writing and reading archives of a
// tree (run as a single source file: java ZipTool.java ...).
//   write ARCHIVE  the current directory into ARCHIVE, deflated; java.util.zip
//                  keeps no Unix modes
//   read ARCHIVE   every entry read to its end, which checks its CRC; exit
//                  status 1 when one fails
import java.io.*;
import java.nio.file.*;
import java.util.*;
import java.util.stream.*;
import java.util.zip.*;

public class ZipTool {
  public static void main(String[] args) throws IOException {
    if (args[0].equals("write")) {
      write(Paths.get(args[1]));
    } else {
      read(args[1]);
    }
  }

  static void write(Path archive) throws IOException {
    List<Path> paths;
    try (Stream<Path> walk = Files.walk(Paths.get("."))) {
      paths = walk.skip(1).sorted().collect(Collectors.toList());
    }
    try (ZipOutputStream out = new ZipOutputStream(Files.newOutputStream(archive))) {
      for (Path path : paths) {
        String name = Paths.get(".").relativize(path).toString();
        boolean directory = Files.isDirectory(path, LinkOption.NOFOLLOW_LINKS);
        ZipEntry entry = new ZipEntry(directory ? name + "/" : name);
        entry.setLastModifiedTime(Files.getLastModifiedTime(path, LinkOption.NOFOLLOW_LINKS));
        out.putNextEntry(entry);
        if (!directory) out.write(Files.readAllBytes(path));
        out.closeEntry();
      }
    }
  }

  static void read(String archive) throws IOException {
    try (ZipFile zip = new ZipFile(archive)) {
      for (ZipEntry entry : Collections.list(zip.entries())) {
        CRC32 crc = new CRC32();
        try (InputStream in = zip.getInputStream(entry)) {
          byte[] buffer = new byte[65536];
          for (int n; (n = in.read(buffer)) > 0;) crc.update(buffer, 0, n);
        }
        if (crc.getValue() != entry.getCrc()) {
          System.err.println(entry.getName() + ": CRC does not match");
          System.exit(1);
        }
      }
    }
  }
}
